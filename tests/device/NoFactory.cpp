// A library of the implementation's name that lacks the factory symbol, as
// one built with the factory left out or mangled does.
extern "C" int touchscreenFixtureWithoutFactory() {
    return 0;
}
