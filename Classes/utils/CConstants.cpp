/*
 * Gives the five settable constants the values they hold at program load.
 */
#include "CConstants.h"

std::string CConstants::JNI_CLASSNAME = "com/brisvale/yom/main";
std::string CConstants::VERSION = "27.1.0";
std::string CConstants::MAC = "mac_address";
int CConstants::RES_VER = 0;
int CConstants::CUR_LANG = 0;
