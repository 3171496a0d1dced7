// A transition port that keeps every request and answers whether the
// transition started.
#pragma once

#include <vector>

#include "game/GamePorts.h"

class CFakeTransitions : public CTransitionPort {
public:
    DWORD Start(const CTransitionRequest& request) override
    {
        requests.push_back(request);
        return answer;
    }
    DWORD answer = 1;
    std::vector<CTransitionRequest> requests;
};
