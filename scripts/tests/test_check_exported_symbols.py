#!/usr/bin/env python3
"""The install check's reading of demangled symbols: which names a symbol shows a host."""
import importlib.util
import pathlib
import unittest

_path = pathlib.Path(__file__).resolve().parent.parent / "check-exported-symbols.py"
_spec = importlib.util.spec_from_file_location("check_exported_symbols", _path)
symbols = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(symbols)

# What a library's headers might declare: a widget with a forward-declared private class, a
# template of its own and two free functions.
HEADER_WORDS = {"Foo", "Private", "bar", "start", "ZiMap", "insert", "ziUSleep", "ziDebug",
                "ZiString", "ZiEthernet"}


class UnseenNames(unittest.TestCase):
    def check(self, cases):
        for symbol, expected in cases:
            with self.subTest(symbol=symbol):
                self.assertEqual(symbols.unseen_names(symbol, HEADER_WORDS), expected)

    def test_declared_names_pass(self):
        self.check([
            ("Foo::bar(int) const", []),
            ("Foo::~Foo()", []),
            ("Foo::operator==(Foo const&) const", []),
            ("ZiMap<ZiString, int>::insert(ZiString const&, int const&)", []),
            ("ziUSleep(unsigned int)", []),
            ("ziDebug", []),
            ("Foo::start()::{lambda()#1}::operator()() const", []),
        ])

    def test_what_the_compiler_and_moc_name_after_a_class_counts_as_the_class(self):
        self.check([
            ("vtable for Foo", []),
            ("typeinfo name for Foo", []),
            ("typeinfo for ZiEthernet*", []),
            ("non-virtual thunk to Foo::~Foo()", []),
            ("Foo::qt_metacall(QMetaObject::Call, int, void**)", []),
            ("Foo::staticMetaObject", []),
            ("vtable for Hidden", ["Hidden"]),
        ])

    def test_instantiations_of_the_standard_library_and_qt_are_left_out(self):
        self.check([
            ("void std::vector<Foo, std::allocator<Foo> >::_M_realloc_insert<Foo>("
             "__gnu_cxx::__normal_iterator<Foo*, std::vector<Foo, std::allocator<Foo> > >, "
             "Foo&&)", []),
            ("ZiString* std::__do_uninit_copy<ZiString const*, ZiString*>(ZiString const*, "
             "ZiString const*, ZiString*)", []),
            ("QList<Foo*>::~QList()", []),
            ("decltype(auto) std::__do_visit<std::__detail::__variant::__variant_idx_cookie>("
             "std::variant<std::monostate, ZiString> const&)", []),
            ("guard variable for QMetaType::registerConverterImpl<QList<Foo*>, "
             "QIterable<QMetaSequence> >(std::function<bool (void const*, void*)>, QMetaType, "
             "QMetaType)::unregister", []),
        ])

    def test_internal_names_are_reported(self):
        self.check([
            ("Foo::Private::reset()", ["reset"]),
            ("BusRouter::route(QPointF const&)", ["BusRouter", "route"]),
            ("ziParsePort(char const*, int*)", ["ziParsePort"]),
            ("(anonymous namespace)::helper()", ["(anonymous namespace)", "helper"]),
            ("Foo::stop()::{lambda()#1}::operator()() const", ["stop"]),
            ("decltype(auto) Router::visit<int>(int&&)", ["Router", "visit"]),
        ])


if __name__ == "__main__":
    unittest.main()
