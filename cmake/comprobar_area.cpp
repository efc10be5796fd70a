// Linked with one area and the areas it declares: an undefined symbol means an undeclared use.
int main() { return 0; }
