/*
 * Runs the library's entry point; the process ends with 0 afterwards.
 */
#include "lib.hpp"

int main() { velmora_lib::run(); }
