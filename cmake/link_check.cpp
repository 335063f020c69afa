// The entry point of a layer's link check (cmake/layers.cmake): the program
// is never run; linking it is the check.
int main() {
  return 0;
}
