#pragma once
// The numbers the print pattern setting (PrintPrnKind) stores. The print
// subsystem turns a number into its pattern object once; lower subsystems
// that open the print dialog on a pattern write its number.
enum PrintPattern : int { PP_INDEX = 0, PP_ALBUM = 1, PP_CALENDAR = 2 };
