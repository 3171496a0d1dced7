# Helpers for the targets of subsystems 1 to 8 and the programs built on them.
#
# Their string literals must be Shift-JIS (code page 932) at run time while the
# sources stay UTF-8. GCC converts with -fexec-charset=CP932. Clang has no
# such option, so for clang builds (the fuzz targets) each source and header is
# first copied to ${CMAKE_BINARY_DIR}/cp932 with its narrow literals turned
# into CP932 octal escapes (cmake/to_cp932.py), and that copy is compiled.

set(VKT_CP932_ROOT ${CMAKE_BINARY_DIR}/cp932)
set(VKT_CP932_DIRS engine game text sound effects screens debug patcher tests tools fuzz bench)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(VKT_MIRROR ON)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(_hdrs_out "")
  foreach(d ${VKT_CP932_DIRS})
    file(GLOB_RECURSE _h CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.h)
    foreach(h ${_h})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${h})
      add_custom_command(OUTPUT ${VKT_CP932_ROOT}/${rel}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/to_cp932.py ${h} ${VKT_CP932_ROOT}/${rel}
        DEPENDS ${h} ${CMAKE_SOURCE_DIR}/cmake/to_cp932.py VERBATIM)
      list(APPEND _hdrs_out ${VKT_CP932_ROOT}/${rel})
    endforeach()
  endforeach()
  add_custom_target(vkt_cp932_headers DEPENDS ${_hdrs_out})
else()
  set(VKT_MIRROR OFF)
endif()

function(vkt_cp932_sources out)
  set(result "")
  foreach(src ${ARGN})
    if(VKT_MIRROR)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
      set(dst ${VKT_CP932_ROOT}/${rel})
      add_custom_command(OUTPUT ${dst}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/to_cp932.py ${src} ${dst}
        DEPENDS ${src} ${CMAKE_SOURCE_DIR}/cmake/to_cp932.py VERBATIM)
      list(APPEND result ${dst})
    else()
      list(APPEND result ${src})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(vkt_cp932_target target)
  if(VKT_MIRROR)
    add_dependencies(${target} vkt_cp932_headers)
    target_include_directories(${target} BEFORE PRIVATE ${VKT_CP932_ROOT})
    target_compile_options(${target} PRIVATE -Wno-invalid-source-encoding)
  else()
    target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP932)
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# vkt_subsystem(NAME DIR DEPS): a static library of DIR/*.cpp.
function(vkt_subsystem name dir deps)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  vkt_cp932_sources(_compiled ${_src})
  add_library(${name} STATIC ${_compiled})
  vkt_cp932_target(${name})
  if(VKT_MIRROR)
    target_include_directories(${name} BEFORE PUBLIC ${VKT_CP932_ROOT})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${deps})
endfunction()

# vkt_program(NAME SOURCES DEPS): an executable with Shift-JIS literals.
function(vkt_program name sources deps)
  vkt_cp932_sources(_compiled ${sources})
  add_executable(${name} ${_compiled})
  vkt_cp932_target(${name})
  target_link_libraries(${name} PRIVATE ${deps})
endfunction()
