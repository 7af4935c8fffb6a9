// The callbacks the host calls, behind the library's exported boundary.
#pragma once
#include <string>

#include "plugin/host/kxa.h"

namespace sparrel {

int OnMenuInit(KXHANDLE window, KXHANDLE menu, int menuType);
int OnOpenCompose(KXHANDLE window, int mode);
int OnPlugInSetup(KXHANDLE window);
int OnPlugInInfo(char* info);
int OnFinishRetrieve(int received);
int OnBeforeFilter(const std::string& message, int& action, std::string& parameter);
int OnRetrieve(const std::string& message, const std::string& mailId);
int OnSend(const std::string& message);

// Binds the host functions; on failure shows the refusal and answers false.
bool LoadPlugin();

}  // namespace sparrel
