#pragma once
// The headless runner: plays the phone's glue for the game on this machine. It sets up the host
// (frame size, packaged resources, writable folder), calls the launch hook, and runs frames while
// it reads a line-based command script from a file or standard input.
//
// Exit status: 0 after quit, the end of the script or the director's end; 1 when a command
// failed; 2 when until-screen timed out. SIGINT and SIGTERM end the game through saveAndExit
// (the Java host's save-and-exit path), or by ending the director when none is given.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace eng {
class Application;

namespace runner {

using SaveAndExit = std::function<void()>;

int main(int argc, char** argv, Application& app, SaveAndExit saveAndExit = nullptr);

// The same with the arguments (without the program name) as a list, printing to out.
int run(const std::vector<std::string>& args, Application& app, std::ostream& out,
        SaveAndExit saveAndExit = nullptr);

// A command the application adds to the script language (the engine knows none of its own): it
// gets the rest of the line and answers with an error text, empty when it did what was asked.
// Frames run only inside the engine's commands, so its effect shows in the next wait.
using AppCommand = std::function<std::string(const std::string& rest)>;
void addCommand(const std::string& name, AppCommand command);

// What SIGINT and SIGTERM do: asks the running runner to stop. Safe in a signal handler.
void requestStop();

}  // namespace runner
}  // namespace eng
