// Linked with the whole of one room and only the rooms below it: a call
// from the room against the arrows has no definition here and fails to link.
int main() {
    return 0;
}
