/*
 * Defines the writing-direction switch; it starts at 0, horizontal writing.
 */
#include "nodes/edit_switches.h"

int CurrentWritingVertical = 0;
