// SPDX-License-Identifier: MIT
// A shared library that has none of the functions a loader looks for:
// copied under an integration library's soname, it stands for an older
// release of it.
extern "C" int zwrk_empty_library() { return 0; }
