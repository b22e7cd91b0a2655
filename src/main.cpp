// main.cpp - entry of the Linux program (to be joined: dialog, window, director, music).
int main() { return 0; }
