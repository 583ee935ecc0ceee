/* The no-op child program the benchmarks start as Morlix.exe and Demo.exe. */
int main(void) { return 0; }
