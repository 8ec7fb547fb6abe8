// The lister's console texts.
#pragma once

namespace sorran {

// Printed on the standard output with the print-string service ("$" ends it).
constexpr char kMsgNotFound[] = "\r\nTOLVA.HLP not found\r\n$";

// Written to the standard error handle.
constexpr char kMsgCannotOpenOutput[] = "\r\nCannot open output file\r\n";
constexpr char kMsgWriteFailure[] = "\r\nWrite failure\r\n";
constexpr char kMsgReadFailure[] = "\r\nRead failure\r\n";
constexpr char kMsgDamaged[] = "\r\nHelp file damaged\r\n";
constexpr char kMsgNoPrinter[] = "\r\nNo printer: the print spooler command lp was not found\r\n";
constexpr char kMsgPrinterFailure[] = "\r\nPrinter failure\r\n";
constexpr char kMsgMenu[] =
    "SORRAN Version 0.10 - list the Tolvacalc help screens\r\n\n"
    "Type\tP\tfor printer\r\n"
    "\tS\tfor screen\r\n"
    "\tESC\tto exit\r\n\n"
    "To send output to a file, run SORRAN filename\r\n\n";

}  // namespace sorran
