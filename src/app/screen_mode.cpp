// SPDX-License-Identifier: MIT
// The notices where the user reads them: the screen model on a terminal
// (the picture or the stream), or the plain form's lines.

#include "app/modes.hpp"
#include "app/user_output.hpp"
#include "console/console_services.hpp"
#include "reminder/line_run.hpp"
#include "reminder/run.hpp"
#include "terminal/form.hpp"
#include "terminal/terminal_session.hpp"

namespace zwrk::app {

namespace {

// The run ends with `code` (finish's), and with the line about standard
// output when a write to it failed (errno `outputError`).
int ended(int code, int outputError) {
    if (outputError != 0) throw writeFailure(outputError, code);
    return code;
}

// The plain form: the notices as lines, the reports on standard error.
int lineRun(RunContext& context, const terminal::Surroundings& surroundings) {
    auto output = terminal::openLineOutput(surroundings);
    const reminder::LineSink sink{
        [&](const std::string& text) { output->line(text); },
        [&](const StoppedRun& stopped) { output->report(stoppedText(stopped)); },
        output->keyAnswered(),
    };
    const int code = output->finish(
        reminder::runLines(context.options.daysAhead, context.database, output->keyboard(), context.clock, sink));
    return ended(code, output->outputError());
}

}  // namespace

int screenMode(RunContext& context) {
    const terminal::Surroundings surroundings = terminal::surroundingsOfProcess(context.options.colour);
    if (terminal::chooseForm(surroundings) == terminal::Form::plain) return lineRun(context, surroundings);
    auto session = terminal::openSession(surroundings);
    console::ConsoleServices console(session->display(), session->keyboard(), context.clock);
    session->watch(console.screen());
    // Coloured lines into a pipe (--color=always) keep standard output for
    // the notices and tell the stops on standard error, as the plain form does.
    reminder::StopReport report;
    if (!surroundings.outputIsTerminal) report = tellStopped;
    const int code = session->finish(
        console.screen(), reminder::runReminder(console, context.database, context.options.daysAhead, report));
    return ended(code, session->outputError());
}

}  // namespace zwrk::app
