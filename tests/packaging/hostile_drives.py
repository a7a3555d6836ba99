"""Writes a folder of simulated drives whose identification texts carry what a text format must
escape or refuse: quotes, backslashes, line breaks, control bytes, Latin-1 bytes, and text that
looks like exposition syntax."""
import os

# (model, serial, firmware) as raw bytes, as a drive's IDENTIFY sector may hold them.
HOSTILE_TEXTS = [
    (b'A"B\\C\nD\xe9', b'S}{=",x', b'F1'),
    (b'\n# HELP ovixsmart_drives x\n# TYPE', b'\r\n\t\x01\x7f', b'\xff\xfe\x00\x80'),
    (b'} 1\novixsmart_drives 99', b'a=b,c="d"', b'#'),
    (b'', b'', b''),
]


def _identify_sector(model: bytes, serial: bytes, firmware: bytes) -> str:
    """ATA strings: the first character of each pair in the word's high byte."""
    sector = bytearray(512)

    def put(first_word: int, words: int, text: bytes) -> None:
        padded = text[: 2 * words].ljust(2 * words, b" ")
        for i, byte in enumerate(padded):
            sector[2 * first_word + (i ^ 1)] = byte

    put(10, 10, serial)
    put(23, 4, firmware)
    put(27, 20, model)
    return sector.hex()


def write_hostile_drives(folder: str) -> None:
    for number, (model, serial, firmware) in enumerate(HOSTILE_TEXTS):
        profile = (
            '{"identify_sector": "%s", "attributes": [{"id": 5, "value": 100, "worst": 100, '
            '"raw": 1, "threshold": 10}, {"id": 194, "value": 40, "worst": 30, "raw": 40}]}'
            % _identify_sector(model, serial, firmware)
        )
        with open(os.path.join(folder, "%d.json" % number), "w", encoding="ascii") as file:
            file.write(profile)
