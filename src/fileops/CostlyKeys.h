#pragma once

// A Tarvok 2 file may ask for a key derivation far costlier than Tarvok writes (up to 2 GiB and
// 16 passes: minutes for a file of a few bytes, and a tree may hold hundreds). The run's front
// end says whether such keys are derived.

#include <string>

#include "formats/FileFormat.h"

namespace tarvok {

class Session;

enum class CostlyKeys {
    Skip,    // never: each such file is named in a line and left as it is
    Ask,     // the user is asked for each one: Yes, Yes to All (the rest of the run), No
    Derive,  // always, the file named in a line before its key is derived
};

// Whether the run derives the key of the file at path, which asks for costly; a key that is
// derived is named in the log first, so that a wait of minutes has its reason.
bool DeriveCostlyKey(Session& s, const std::string& path, const CostlyKey& costly);

// The words that follow the path of a file whose costly key was not derived: "was not <done>:
// it asks for ...", and how to allow it where the run skips such files unasked.
std::string CostlyKeyNotDerived(const Session& s, const CostlyKey& costly, const char* done);

}  // namespace tarvok
