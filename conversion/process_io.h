// The program's standard streams, its console text and its interruptions: what a front
// end sets up once at start, so that a run ends cleanly however it is ended.
#pragma once

#include <string>
#include <string_view>

namespace tarvanel {

// The program's own 8-bit text for a UTF-8 literal: the same bytes where the system's
// text is UTF-8, the ANSI code page's bytes where it is not.
std::string SystemText(std::string_view utf8);
// Writes text to an open descriptor (2 for standard error) so that its reader can read
// it: a console gets it in its own code page. Returns false when it could not.
bool WriteText(int fd, std::string_view text);

// Which interruptions remove the temporary files of unfinished writers and then end
// the program with 128 + the signal's number: a terminal's (interrupt, quit, hang-up,
// terminate), or a session's (hang-up, terminate), for a program with a window. A file
// size limit makes the write that reaches it fail instead of ending the program.
enum class Interruptions { Terminal, Session };
void RemoveTemporaryFilesOn(Interruptions interruptions);
// Makes standard input, output and error carry bytes unchanged, where the system would
// otherwise translate line ends.
void UseBinaryStandardStreams();
// When the reader of an output pipe goes away, the program ends at once and quietly, as
// cat does, where the system tells it so.
void EndQuietlyWhenTheReaderGoes();

} // namespace tarvanel
