// IObjectDialogs: the Insert Object dialog, answered by the program (or a test).
#pragma once

#include <string>

class IObjectDialogs {
public:
    virtual ~IObjectDialogs() = default;
    // The class chosen among the registered ones; false on cancel.
    virtual bool ChooseObjectClass(std::string* className) = 0;
};
