// The process entry. Command-line arguments are accepted and ignored.
#include "app/process_main.h"

int main() { return qarvo::processMain(); }
