#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file of the project names its licence in its first comment,
# and the licence it names is the one in LICENSE.
set -euo pipefail
root=$1
grep -q '^MIT License' "$root/LICENSE" || { echo "LICENSE is not the MIT licence"; exit 1; }
missing=0
while IFS= read -r -d '' file; do
    if ! head -n 3 "$file" | grep -q 'SPDX-License-Identifier: MIT'; then
        echo "no SPDX line: ${file#"$root"/}"
        missing=1
    fi
done < <(find "$root/src" "$root/tests" "$root/tools" "$root/bench" "$root/fuzz" "$root/doc" \
              -path "$root/fuzz/corpus" -prune -o -type f \
              \( -name '*.cpp' -o -name '*.hpp' -o -name '*.c' -o -name '*.h' -o -name '*.sh' -o -name '*.py' \
                 -o -name CMakeLists.txt -o -name '*.1' \) -print0)
for file in "$root/CMakeLists.txt" "$root/Makefile"; do
    head -n 3 "$file" | grep -q 'SPDX-License-Identifier: MIT' || { echo "no SPDX line: ${file#"$root"/}"; missing=1; }
done
exit $missing
