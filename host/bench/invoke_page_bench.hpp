#pragma once

namespace tovira::bench {

// Before the program's main loop: once the main page is ready, times invokes from inside it and
// prints them (see the source). Only in the bench build of the program.
void start_invoke_page_bench();

}  // namespace tovira::bench
