#include "ProgramState.hpp"

TWorkMode WorkMode = modeAdd;
QString RecordFileName;
