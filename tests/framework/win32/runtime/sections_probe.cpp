// A program linked with the release's layout of sections: as it is, and with a read of a datum
// of msvcrt that the code does not declare imported, which the linker can only reach through a
// pseudo-relocation.
#ifdef READ_UNDECLARED_IMPORT
extern "C" char* _acmdln;
#endif

int main()
{
#ifdef READ_UNDECLARED_IMPORT
    return _acmdln == nullptr;
#else
    return 0;
#endif
}
