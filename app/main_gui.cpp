// Entry of the windowed build.
int main() {
  // The window is not there yet: the windowed path ends at once.
  return 0;
}
