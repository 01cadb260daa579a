#pragma once

// The names of the 32 channel types (speaker positions), in the language of the moment.

// Fills channelTypeNames; run before the strips show a type, and again after every language switch.
void retranslateChannelTypeNames();
