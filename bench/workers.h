// The pieces of the program the benchmark measures, each run in a process of its own so that
// its CPU time and memory are its own:
//
//   link PATH SECONDS SIMPID          the link core alone polling the measurement block back to
//   back window INI SECONDS SIMPID         the whole window polling at "Период, мс" 1 (offscreen)
//   startup-form INI                  the window started and shown, then its memory
//   startup-bare WIDTH HEIGHT         a bare Qt window of that size, the same
//   infochan INI SECONDS              the window on the information-channel page
//
// Each prints one line of key=value pairs on standard output.
#pragma once

namespace tarvik::bench {

// argv: the program, "worker", the mode and its arguments.
int runWorker(int& argc, char** argv);

} // namespace tarvik::bench
