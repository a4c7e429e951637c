#include "textutil/wrapped_writer.hpp"

namespace zwrk::textutil {

// Placeholder until the writer lands: writes the text at the cursor.
void writeWrapped(WrappedWriter& writer, console::ConsoleServices& console, std::uint8_t, std::uint8_t,
                  std::uint8_t, std::uint8_t, std::uint8_t, Text text, std::uint8_t) {
    writer.LineLengths.fill(0);
    writer.lineNumber = 1;
    console.writeText(text);
}

}  // namespace zwrk::textutil
