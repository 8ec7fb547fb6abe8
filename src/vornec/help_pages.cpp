// The four help pages and show_help.
#include "pc/dos.h"
#include "vornec/frame.h"

namespace vornec {
namespace {

const char* const HELP_PAGES[] = {
    // Page 1
    "     - ASSIGNING A MACRO KEY -\r\n"
    "\r\n"
    "A macro is bound to a key by the line\r\n"
    "\r\n"
    "   [ASSIGN Key description]\r\n"
    "\r\n"
    "followed by the keystrokes the macro plays back, up to the next [ASSIGN.\r\n"
    "Key is the key that runs the macro, such as <Alt Z>.  The description\r\n"
    "may be up to 25 characters long; it is shown in the macro menus, and one\r\n"
    "that begins with * keeps the macro off the menus.\r\n"
    "\r\n"
    "     - CONDITIONALS -\r\n"
    "\r\n"
    "   [IF Condition THEN True Action ELSE False Action]\r\n"
    "\r\n"
    "Allowed conditions:              Allowed actions:\r\n"
    "   NextKey()                        Run()\r\n"
    "   CursorKey()                      Goto()\r\n"
    "   Occupied                         EndMacro\r\n"
    "   Zero                             QuitMacros\r\n"
    "   Found                            Continue\r\n"
    "   WithNote                         LoopExit\r\n"
    "   TextEnd\r\n"
    "   ThreeD\r\n"
    "   (formula in parentheses)\r\n"
    "\r\n"
    "Note: supply a key inside (), such as Run(<Alt Z>).\r\n"
    "The ELSE part is optional; without it, ELSE Continue is assumed.\r\n"
    "\r\n",

    // Page 2
    "     - SPECIAL KEYS -\r\n"
    "\r\n"
    "Keys that type no character are named in angle brackets, for example\r\n"
    "   <Home> <End> <PgUp> <PgDn> <Up> <Down> <Left> <Right> <Ins> <Del>\r\n"
    "   <F1> ... <F10> <Esc> <Tab> <BackTab> <Enter> <BkSpc> <Space> <Other>\r\n"
    "   <Grey+> <Grey-> <Grey*> <Pad0> ... <Pad9> <Pad.>\r\n"
    "   <Alt A> <Alt 1> <Alt F1> <Ctrl A> <Ctrl Home> <Ctrl PrtSc> <Shift F1>\r\n"
    "   <Restart> = the macro's own key: the macro starts again\r\n"
    "   <Input>   = <Ctrl V>     <Fast> = <Ctrl X>     <Literal> = <Ctrl \\>\r\n"
    "   <Loop>    = start of a loop     <EndLoop> = end of the loop\r\n"
    "\r\n"
    "     - TEXT -\r\n"
    "\r\n"
    "Text in double quotes is typed as it stands: \"Total\" types T o t a l.\r\n"
    "\r\n"
    "     - COMMENTS -\r\n"
    "\r\n"
    "A ; starts a comment, which runs to the end of the line.\r\n"
    "\r\n"
    "     - MISCELLANEOUS -\r\n"
    "\r\n"
    "Blanks and line ends are ignored, except in strings and preprocessor\r\n"
    "directives.  A backslash makes any of the characters []<>\";\\ ordinary:\r\n"
    "\\< types the character <.\r\n"
    "\r\n",

    // Page 3
    "     - PREPROCESSOR -\r\n"
    "\r\n"
    "Text macros are defined on lines of their own:\r\n"
    "\r\n"
    "   #DEFINE name replacement text\r\n"
    "   #DEFINE name(param,param...) replacement text\r\n"
    "\r\n"
    "Afterwards each use of the name is replaced by its text.  With parameters,\r\n"
    "the arguments of the use take the places of the parameter names wherever\r\n"
    "those occur in the text, even inside key names (N also changes <Down>):\r\n"
    "   #DEFINE MOVE(N) <Right>N      makes MOVE(3) into <Right>3\r\n"
    "A definition whose line ends with a backslash continues on the next line.\r\n"
    "Whitespace must precede and follow an invoked identifier; a name with\r\n"
    "parameters is followed at once by its \"(\".\r\n"
    "\r\n"
    "   #INCLUDE filename\r\n"
    "\r\n"
    "inserts the named file in place of the line.\r\n"
    "\r\n",

    // Page 4
    "     - COMMAND LINE -\r\n"
    "\r\n"
    "Vornec is invoked by:\r\n"
    "\r\n"
    "   VORNEC filename\r\n"
    "\r\n"
    "Optional command line switches:\r\n"
    "   /H = help\r\n"
    "   /Wnnn = width control for decompilation (70 columns is default)\r\n"
    "      If the value zero is given, then width control is turned off.\r\n"
    "   /N = Skip the preprocessing step (saves time by not generating a .TMP file)\r\n"
    "   /K = Keep the .TMP file -- this how the file looks when the text macros\r\n"
    "      are completely expanded.\r\n"
    "\r\n"
    "     - DECOMPILING -\r\n"
    "\r\n"
    "All .MAC files are automatically decompiled to .TXT files.\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "\r\n",
};

const char kPressAnyKey[] = "     ( Press any key to continue )\r\n";

}  // namespace

void show_help() {
  for (const char* page : HELP_PAGES) {
    print_text(page);
    print_text(kPressAnyKey);
    // An extended key comes as 0 and its scan code: read both.
    if (pc::dos::read_char() == 0) (void)pc::dos::read_char();
  }
}

}  // namespace vornec
