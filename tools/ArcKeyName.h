// The -k option of the archive tools: which directory key an archive uses.
#pragma once

#include <string>

#include "engine/DataKeys.h"

// "common" (every archive but the layout tables'), "layout" or "none".
inline bool ArcKeyByName(const std::string& name, std::string* key)
{
    if (name == "common") *key = kArchiveKey;
    else if (name == "layout") *key = kLayoutArchiveKey;
    else if (name == "none") key->clear();
    else return false;
    return true;
}
