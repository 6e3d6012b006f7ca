/*
 * Hands the whole process to run(), which does not return here.
 */
#include "app/lifecycle.hpp"

int main() { velmora::app::run(); }
