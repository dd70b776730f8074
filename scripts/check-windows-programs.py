#!/usr/bin/python3
"""Reads the resources of the Windows programs as Windows does, with Debian's pefile:
each must carry the main icon, a German (0407) version record of the project's version
with its own names, and a manifest that makes it long-path aware, per-monitor DPI aware
(v2), supported on Windows 10 and 11 and linked to common controls 6, without the UTF-8
active code page; and it must be stripped. Arguments: the programs' paths; exits 1 with
what is wrong."""
import sys
import xml.etree.ElementTree as ET

import pefile

VERSION = "1.0.0.0"
GERMAN = 0x0407
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
NAMESPACES = {
    "asm1": "urn:schemas-microsoft-com:asm.v1",
    "asm3": "urn:schemas-microsoft-com:asm.v3",
    "compat": "urn:schemas-microsoft-com:compatibility.v1",
    "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
    "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
    "ws2019": "http://schemas.microsoft.com/SMI/2019/WindowsSettings",
}


def resources(pe):
    """(type, name, language, data) of every resource."""
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in directory.entries if directory else []:
        kind_name = pefile.RESOURCE_TYPE.get(kind.id, str(kind.name))
        for entry in kind.directory.entries:
            name = str(entry.name) if entry.name is not None else entry.id
            for language in entry.directory.entries:
                at = language.data.struct.OffsetToData
                data = pe.get_memory_mapped_image()[at : at + language.data.struct.Size]
                yield kind_name, name, language.id, data


def faults_of(path):
    program = path.replace("\\", "/").rsplit("/", 1)[-1]
    stem = program[: -len(".exe")]
    pe = pefile.PE(path)
    faults = []
    found = list(resources(pe))
    kinds = {kind for kind, _, _, _ in found}
    for wanted in ("RT_GROUP_ICON", "RT_ICON", "RT_VERSION", "RT_MANIFEST"):
        if wanted not in kinds:
            faults.append(f"no {wanted}")
    if ("RT_GROUP_ICON", "MAINICON") not in {(k, n) for k, n, _, _ in found}:
        faults.append("no MAINICON")
    # The main icon's images as its group lists them: (width, colours, bits), 0 for 256.
    for kind, name, _, data in found:
        if (kind, name) == ("RT_GROUP_ICON", "MAINICON"):
            count = int.from_bytes(data[4:6], "little")
            images = [(data[6 + 14 * i] or 256, data[8 + 14 * i],
                       int.from_bytes(data[12 + 14 * i:14 + 14 * i], "little")) for i in range(count)]
            if not images or images[0][:2] != (32, 16):
                faults.append(f"the main icon's first image is not 32x32 of 16 colours: {images}")
            sizes = {width for width, _, _ in images}
            if not {16, 32, 48, 64, 128, 256} <= sizes:
                faults.append(f"the main icon has images of {sorted(sizes)} pixels, not 16 to 256")
    for kind, name, language, _ in found:
        if language != GERMAN:
            faults.append(f"{kind} {name} is tagged {language:04x}, not 0407")

    strings, translations = {}, []
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            if block.Key == b"StringFileInfo":
                for table in block.StringTable:
                    if table.LangID.lower() != b"040704e4":
                        faults.append(f"string table {table.LangID.decode()} is not 040704E4")
                    strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
            elif block.Key == b"VarFileInfo":
                for var in block.Var:
                    translations += var.entry.values()
    descriptions = {
        "veskadel": "Tarvanel \u2013 TreeNav-Men\u00fcs als HTML-Seite",
        "veskadel-cli": "Tarvanel-Konverter \u2013 TreeNav-Men\u00fcs als HTML-Seite",
    }
    wanted_strings = {
        "FileDescription": descriptions.get(stem, "?"),
        "CompanyName": "The Tarvanel authors",
        "LegalCopyright": "Copyright \u00a9 2026 The Tarvanel authors, MIT-Lizenz",
        "FileVersion": VERSION,
        "ProductVersion": VERSION,
        "ProductName": "Tarvanel",
        "InternalName": stem,
        "OriginalFilename": program,
    }
    for key, value in wanted_strings.items():
        if strings.get(key) != value:
            faults.append(f"{key} is {strings.get(key)!r}, not {value!r}")
    if [" ".join(str(t).lower().split()) for t in translations] != ["0x0407 0x04e4"]:
        faults.append(f"the translation is {translations}, not 0407 with code page 1252")
    for fixed in getattr(pe, "VS_FIXEDFILEINFO", []):
        numbers = (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                   fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF)
        if ".".join(map(str, numbers)) != VERSION:
            faults.append(f"the fixed file version is {numbers}")

    manifests = [data for kind, _, _, data in found if kind == "RT_MANIFEST"]
    if manifests:
        root = ET.fromstring(manifests[0])
        settings = root.find("asm3:application/asm3:windowsSettings", NAMESPACES)
        def setting(tag):
            element = settings.find(tag, NAMESPACES) if settings is not None else None
            return element.text.strip() if element is not None and element.text else None
        if setting("ws2016:longPathAware") != "true":
            faults.append("the manifest does not make it long-path aware")
        if setting("ws2016:dpiAwareness") != "PerMonitorV2":
            faults.append("the manifest does not make it per-monitor DPI aware (v2)")
        if setting("ws2019:activeCodePage") is not None:
            faults.append("the manifest sets an active code page")
        systems = [s.get("Id").lower() for s in root.iterfind(
            "compat:compatibility/compat:application/compat:supportedOS", NAMESPACES)]
        if WINDOWS_10_AND_11 not in systems:
            faults.append(f"the manifest names {systems}, not Windows 10 and 11")
        controls = [a for a in root.iterfind(
            "asm1:dependency/asm1:dependentAssembly/asm1:assemblyIdentity", NAMESPACES)
            if a.get("name") == "Microsoft.Windows.Common-Controls"]
        if not controls or controls[0].get("version") != "6.0.0.0":
            faults.append("the manifest does not ask for common controls 6")

    # Stripping empties the symbol table; what is left of it names long section names.
    if pe.FILE_HEADER.NumberOfSymbols:
        faults.append(f"not stripped: it has {pe.FILE_HEADER.NumberOfSymbols} symbols")
    return faults


def main():
    failed = False
    for path in sys.argv[1:]:
        faults = faults_of(path)
        for fault in faults:
            print(f"FAIL: {path}: {fault}")
        if not faults:
            print(f"{path}: icon, German version record, manifest, stripped")
        failed = failed or bool(faults)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
