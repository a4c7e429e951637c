// SPDX-License-Identifier: MIT
#include "reminder/database_missing.hpp"

#include "database/database_file.hpp"

namespace zwrk::reminder {

// Inside the parentheses `number` is the parameter, so the base, built first, never reads the
// member before it is set.
DatabaseMissing::DatabaseMissing(database::ErrorNumber number)
    : StoppedRun({errorScreenLines.begin(), errorScreenLines.begin() + linesBeforeTheKey}, number), number(number) {}

void requireDatabase(database::FileAccess& files) {
    // Any result but noError is thrown on unchanged, so returning normally means the probe
    // succeeded.
    if (const database::ErrorNumber failure = database::openProbe(files, database::databaseName);
        failure != database::noError)
        throw DatabaseMissing(failure);
}

}  // namespace zwrk::reminder
