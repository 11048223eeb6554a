/*
 * Ties each command name the tool accepts to the handler that runs it, its argument count and its
 * help, and finds a row by name. A caller gets a row from findCommand, holds the given arguments
 * against its arity and needsWall, and then calls run; handlers with arity 1 read args[0] without
 * looking, so that check has to come first. Two handlers are small adapters here, because what
 * they call takes a module path and not the Tool. The table is constant and holds no state between
 * calls.
 */
#include "sysop/commands.h"

#include <cstdio>

#include "sysop/check.h"
#include "sysop/init.h"

namespace {

// Fits initModule to the handler signature. The owner goes through as the optional it is, so an
// absent --owner stays distinct from an empty one, and initModule's 0, 1 or 2 becomes the
// command's result.
int initCommand(Tool& tool, const CommandArgs&) {
  // The braces build the InitReport: first the function for progress lines, then the one for
  // problems. The lines arrive without a line end, so the lambda adds it, and the "%s" keeps a
  // percent sign in a path from being read as a format.
  return initModule(tool.options().module, tool.options().owner,
                    {[](const std::string& line) { std::printf("%s\n", line.c_str()); }, fail});
}

// Exists for its signature: checkCommand takes the module path alone, while a table row needs a
// function of Tool and arguments.
int checkCommandOf(Tool& tool, const CommandArgs&) {
  return checkCommand(tool.options().module);
}

// Rows are filled by position, in the order of Command's fields. The last field, what the argument
// is, is given in the rows with arity 1 and stays null in the others. needsWall is false for init,
// which makes the files, for check, which has to report on them itself, and for net, whose handler
// reads the network's settings and state but not the wall.
const Command kCommands[] = {
    {"init", 0, false, initCommand, "init [--owner=USER[:GROUP]]",
     "Makes the door's directory as a new board needs it, and every file not there\n"
     "yet: PATH.DEF with the demo board's templates, an empty wall PATH.DAT (the\n"
     "first visit writes its starter line), a sample PATH.CFG with every setting\n"
     "commented out, and PATH itself as a link to the wallmodule program beside\n"
     "this one. A file that is there is kept as it is, and said so. Run as root,\n"
     "--owner names the board's user (and group; default the user's); without it\n"
     "the board's user owns the deepest directory of the path that is there. Root\n"
     "makes a directory for that user only inside one of its own; the rest, and\n"
     "every file, it makes as that user.\n"},
    {"list", 0, true, listCommand, "list [--json]",
     "Lists the wall's lines, newest first, numbered as callers see them, each with\n"
     "its author, date, template number and id (which stays the line's own while\n"
     "other lines arrive). --json writes the JSON of 'export'.\n"},
    {"show", 0, true, showCommand, "show",
     "Shows the wall as a caller sees it, in its template colours, in UTF-8 or\n"
     "CP437 as this terminal's locale (or --charset) says.\n"},
    {"delete", 1, true, deleteCommand, "delete ID | delete N --text=TEXT",
     "Removes a line under the wall's lock, as a caller's D does, logs it and\n"
     "refreshes the exports. ID is the line's id as 'list' shows it (16 hex\n"
     "digits; two lines alike in everything share one, and then it names neither);\n"
     "N its number (1 = the newest, digits alone), with --text the line's text as\n"
     "'list' shows it: a line that arrived since makes N another line, and then\n"
     "nothing is deleted. N without --text is refused for that reason.\n",
     "the line's id (as 'list' shows it), or N --text=TEXT"},
    {"clear", 0, true, clearCommand, "clear",
     "Removes every line under the wall's lock, logs each and refreshes the\n"
     "exports. The next caller finds the starter line, as on a new wall.\n"},
    {"export", 1, true, exportCommand, "export FILE [--format=ans|txt|html|html-fragment|json]",
     "Writes the wall to FILE, atomically; the format by FILE's extension (.ans,\n"
     ".asc or .txt, .htm or .html, .inc for an HTML fragment, .json) or --format.\n"
     "FILE - is standard output.\n",
     "the file to write (.ans, .asc, .txt, .htm, .html, .inc, .json; - for standard output)"},
    {"restore", 1, true, restoreCommand, "restore FILE",
     "Replaces the wall with the JSON in FILE (as 'export' writes it; - is\n"
     "standard input). The file is checked whole first: a fault is named on one\n"
     "line and the wall stays as it was. Logged; refreshes the exports.\n",
     "the JSON export to read (- for standard input)"},
    {"refresh", 0, true, refreshCommand, "refresh",
     "Rewrites every file that the settings file's 'export =' lines name, then\n"
     "checks the module's files as 'check' does, its problems on standard error.\n"
     "Exit status 1 when an export could not be written or a problem was found.\n"},
    {"check", 0, false, checkCommandOf, "check",
     "Reads PATH.CFG, PATH.NET, PATH.DEF and PATH.DAT as the door does and names\n"
     "every problem, one a line (FILE:LINE: what). Exit status 1 when there is one,\n"
     "0 (and one line saying so) when there is none. Changes nothing.\n"},
    {"templates", 0, true, templatesCommand, "templates",
     "Paints the chooser's sample with each template of the template file, in\n"
     "the order and with the numbers the chooser shows.\n"},
    {"poll", 0, true, pollCommand, "poll",
     "For a wall linked to other boards (PATH.NET): sends the lines still queued\n"
     "into the board's inbound, reads the packets the board's tosser left for the\n"
     "wall's point, puts their new lines on the wall under its lock (the settings\n"
     "file's read-only names and refused patterns keep lines off it), refreshes the\n"
     "exports and logs what it did (--log, else the log the PATH.NET names, else\n"
     "murivex.log beside the module). Run it after every toss: from the mailer's\n"
     "exec hook, a BBS event or cron. Quiet unless standard output is a terminal.\n"
     "Exit status 1 when something failed (the log says what); the next run\n"
     "takes up what is left.\n"},
    {"net", 0, false, netCommand, "net",
     "For a linked wall: this wall's own lines as the network knows them, newest\n"
     "first: each with the MSGID of its first offer, how often it was offered,\n"
     "and when it is offered again (PATH.NET's reoffer), or that it still waits\n"
     "in the queue, not yet in the board's inbound. Changes nothing.\n"},
};

}  // namespace

// The match is exact and case-sensitive: "del" or "List" finds nothing. The pointer leads into the
// static table, so it stays good for the whole run and is not the caller's to free.
const Command* findCommand(const std::string& name) {
  // By reference, since the address of the element is what is returned; a copy would be gone after
  // the loop.
  for (const Command& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}
