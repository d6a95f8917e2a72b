// int main stub replaced below
int main() { return 0; }
