// Placeholder until the asset embedding lands.
int main() { return 0; }
