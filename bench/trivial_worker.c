/* The least a worker can be, for the restart rate: a static program that
   exits at once with code 1, as a crashing worker does. Its start costs the
   exec and little more, so the supervisor's own share of a restart shows
   whole; the test worker, a C++ program of 2.5 MB, takes about twice as
   long to start. */
int main(void) { return 1; }
