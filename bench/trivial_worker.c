/* The least a worker can be, for the second restart row: a static program
   that exits at once with code 1, as a crashing worker does. Its start costs
   the exec and the C library's start alone, where the test worker also
   brings up the C++ run time, so the supervisor's own share of a restart
   shows against a floor that does nothing else. */
int main(void) { return 1; }
