#pragma once
// The source revision the program was built from: seven lower-case hex digits
// of its commit, "0000000" for a build outside a git checkout. Exported clips
// name it as their build.
namespace kr {

const char* source_revision();

}  // namespace kr
