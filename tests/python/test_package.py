"""The package as a type checker and help() see it: stubs for every public name, docstrings."""

import ast
import inspect
import pathlib
import pydoc

import tintora

PACKAGE_DIR = pathlib.Path(tintora.__file__).parent


def stub_names():
    """Top-level names of the stub, and for each class its public members."""
    tree = ast.parse((PACKAGE_DIR / "__init__.pyi").read_text())
    names, members = set(), {}
    for node in tree.body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            names.add(node.name)
        if isinstance(node, ast.ClassDef):
            members[node.name] = {item.name for item in node.body
                                  if isinstance(item, ast.FunctionDef)
                                  and not item.name.startswith("_")}
    return names, members


def public_members(cls):
    return {name for name, _ in inspect.getmembers(cls) if not name.startswith("_")
            and name not in ("args", "with_traceback", "add_note", "errno", "strerror",
                             "filename", "filename2", "characters_written")}


def test_the_stub_declares_exactly_the_public_names_and_their_members():
    names, members = stub_names()
    assert names == set(tintora.__all__)
    for name in tintora.__all__:
        if inspect.isclass(getattr(tintora, name)):
            assert members[name] == public_members(getattr(tintora, name)), name


def test_the_package_is_marked_typed():
    assert (PACKAGE_DIR / "py.typed").is_file()


def test_every_public_name_and_member_has_a_docstring():
    assert tintora.__doc__ and "DeviceFile" in tintora.__doc__
    for name in tintora.__all__:
        thing = getattr(tintora, name)
        assert inspect.getdoc(thing), name
        for member in public_members(thing) if inspect.isclass(thing) else ():
            assert inspect.getdoc(getattr(thing, member)), f"{name}.{member}"


def test_help_lists_the_package_under_its_own_name():
    text = pydoc.render_doc(tintora, renderer=pydoc.plaintext)
    for name in tintora.__all__:
        kind = "class " if inspect.isclass(getattr(tintora, name)) else ""
        assert f"\n    {kind}{name}(" in text, name
    assert "tintora._tintora." not in text
    assert "keys(self: tintora.Database, path: str = '', depth: int = 0) -> list" in text
