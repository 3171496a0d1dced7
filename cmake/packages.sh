# Sourced by ./run, ./test, bench/run and fuzz/run: installs the Debian packages
# the project needs when they are missing.
VKT_PACKAGES="build-essential cmake pkg-config python3 clang libclang-rt-14-dev \
libsdl2-dev libpng-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev \
libfreetype-dev libfontconfig-dev fonts-ipafont-gothic libpixman-1-dev"

vkt_install_packages() {
    local missing=() p
    for p in $VKT_PACKAGES "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >/dev/null || { echo "apt-get update failed" >&2; exit 1; }
    apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null ||
        { echo "apt-get install failed" >&2; exit 1; }
}

vkt_jobs() { nproc 2>/dev/null || echo 4; }

# vkt_build DIR [cmake options...]: configure (once) and build.
vkt_build() {
    local dir=$1; shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S . -B "$dir" "$@" >/dev/null || { echo "configure of $dir failed" >&2; exit 1; }
    fi
    local log="$dir/build.log" rc
    cmake --build "$dir" -j "$(vkt_jobs)" > "$log" 2>&1
    rc=$?
    grep -vE '^\[ *[0-9]+%\]|^-- |^Consolidate|^gmake' "$log" || true
    [ $rc -eq 0 ] || { echo "build of $dir failed (see $log)" >&2; exit 1; }
}
