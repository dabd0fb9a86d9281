#!/usr/bin/env python3
"""The demo's media files: photographs of the photo cards (JPEG, TIFF, a multi-page TIFF among
them), small stamp pictures, raw files (DNG) beside some developed ones, and PDF letters on the
document cards.

    demo_media.py FOLDER COUNT

makes the files of the first COUNT photo cards (and of the document cards that go with them, and
for the demo database the scanned pages of every archive document that lists pages) in FOLDER,
where they are kept: a file already there is not made again, and every file comes out the
same on every run (pictures from ImageMagick with fixed seeds, the raw and PDF files written here).
It writes FOLDER/manifest-COUNT.tsv, one file a line: kind, card id, file name, width, height,
which db/51_media_demo.sql reads.
"""
import concurrent.futures
import os
import struct
import subprocess
import sys
import zlib


def photo_files(card):
    """The files of one photo card: (kind, name, width, height, how to make it)."""
    portrait = card % 7 == 0
    w, h = (427, 640) if portrait else (640, 427)
    old = card % 3 == 0  # an old photograph, sepia-toned
    tone = ['-sepia-tone', '80%'] if old else []
    base = 'SM_F%07d' % card
    files = []
    if card % 100 == 10:
        # a scanned series: three pages in one TIFF
        pages = []
        for p in range(3):
            pages += ['(', '-seed', str(card * 10 + p), '-size', '480x320', 'plasma:fractal', '-blur', '0x2', ')']
        files.append(('foto', base + '.tif', 480, 320,
                      pages + tone + ['-depth', '8', '-strip', '-define', 'tiff:timestamp=false', '-compress', 'zip']))
    elif card % 5 == 0:
        files.append(('foto', base + '.tif', 480, 320,
                      ['-seed', str(card), '-size', '480x320', 'plasma:fractal', '-blur', '0x2'] + tone +
                      ['-depth', '8', '-strip', '-define', 'tiff:timestamp=false', '-compress', 'zip']))
    else:
        files.append(('foto', base + '.jpg', w, h,
                      ['-seed', str(card), '-size', '%dx%d' % (w, h), 'plasma:fractal', '-blur', '0x1'] + tone +
                      ['-strip', '-quality', '82']))
    developed = files[0][1]
    tw, th = (107, 160) if (portrait and developed.endswith('.jpg')) else (160, 107)
    files.append(('frimerke', base + '_frimerke.jpg', tw, th,
                  [developed + '[0]', '-thumbnail', '160x160', '-strip', '-quality', '80']))
    if card % 6 == 1:
        files.append(('raw', base + '.dng', 240, 160, None))
    return files


def document_files(doc):
    return [('dok', 'SM_D%05d.pdf' % doc, 595, 842, None)]


# A letter's lines, as the archive's scanned pages show them.
LETTER = ['Til Solgran museum', '',
          'Vi takkar for brevet og sender med dette kopi av skjøtet for garden,',
          'slik det vart tinglyst hausten 1911. Kartet over eigedomen ligg ved.',
          'Originalane er i privat eige og kan ikkje lånast ut, men museet er',
          'velkomen til å sjå dei på garden etter avtale.', '',
          'Med helsing', '', 'Ola Solgran']


# The archive documents of the demo database that list their pages (db/70_archive.sql), each with
# as many pages as db/21_demo_data.sql gives it.
ARCHIVE_DOCUMENTS = range(10001, 10121)


def archive_page_files(doc):
    """The scanned pages of an archive document of the demo: black and white A4 pages at 150 dpi,
    compressed as a scanner does (CCITT group 4), as many as the document has pages."""
    pages = 1 + (doc - 10000) % 6
    files = []
    for page in range(1, pages + 1):
        draw = ['-size', '1240x1754', 'xc:white', '-fill', 'black', '-font', 'DejaVu-Serif', '-pointsize', '34',
                '-annotate', '+140+220', 'Dokument %d' % doc, '-pointsize', '26']
        for i, line in enumerate(LETTER if page == 1 else LETTER[2:7]):
            draw += ['-annotate', '+140+%d' % (340 + 48 * i), line]
        draw += ['-pointsize', '22', '-annotate', '+560+1660', 'Side %d av %d' % (page, pages),
                 '-monochrome', '-define', 'tiff:timestamp=false', '-compress', 'group4']
        files.append((doc * 10 + page, ('side', 'ARK_%d_%d.tif' % (doc, page), 1240, 1754, draw)))
    return files


def tiff_ifd(entries, data_offset_start):
    """A little-endian TIFF IFD of (tag, type, values); values that do not fit follow it."""
    fmt = {1: 'B', 2: 'B', 3: 'H', 4: 'I'}
    entries = sorted(entries)
    ifd_len = 2 + 12 * len(entries) + 4
    extra = b''
    out = struct.pack('<H', len(entries))
    for tag, typ, values in entries:
        if typ == 2:
            raw = values.encode('ascii') + b'\0'
            count = len(raw)
        elif typ in (5, 10):
            raw = b''.join(struct.pack('<ii' if typ == 10 else '<II', n, d) for n, d in values)
            count = len(values)
        else:
            raw = struct.pack('<%d%s' % (len(values), fmt[typ]), *values)
            count = len(values)
        if len(raw) <= 4:
            out += struct.pack('<HHI', tag, typ, count) + raw.ljust(4, b'\0')
        else:
            if len(extra) % 2:
                extra += b'\0'
            out += struct.pack('<HHII', tag, typ, count, data_offset_start + ifd_len + len(extra))
            extra += raw
    return out + struct.pack('<I', 0) + extra


def write_dng(path, card, w, h):
    """A linear (demosaiced) DNG of 16-bit samples, from an ImageMagick picture."""
    pixels = subprocess.run(['convert', '-seed', str(card + 5000), '-size', '%dx%d' % (w, h), 'plasma:fractal',
                             '-blur', '0x1', '-depth', '16', '-endian', 'LSB', 'rgb:-'],
                            check=True, stdout=subprocess.PIPE).stdout
    assert len(pixels) == w * h * 6
    data_offset = 8
    ifd_offset = data_offset + len(pixels)
    entries = [
        (254, 4, [0]), (256, 4, [w]), (257, 4, [h]), (258, 3, [16, 16, 16]), (259, 3, [1]),
        (262, 3, [34892]), (271, 2, 'Kolvane'), (272, 2, 'Demokamera'), (273, 4, [data_offset]),
        (274, 3, [1]), (277, 3, [3]), (278, 4, [h]), (279, 4, [len(pixels)]), (284, 3, [1]),
        (50706, 1, [1, 4, 0, 0]), (50707, 1, [1, 1, 0, 0]), (50708, 2, 'Kolvane Demokamera'),
        (50721, 10, [(1, 1), (0, 1), (0, 1), (0, 1), (1, 1), (0, 1), (0, 1), (0, 1), (1, 1)]),
        (50728, 5, [(1, 1), (1, 1), (1, 1)]), (50778, 3, [21]),
    ]
    with open(path, 'wb') as f:
        f.write(b'II*\0' + struct.pack('<I', ifd_offset))
        f.write(pixels)
        f.write(tiff_ifd(entries, ifd_offset))


def pdf_text(s):
    b = s.encode('cp1252')
    return b.replace(b'\\', b'\\\\').replace(b'(', b'\\(').replace(b')', b'\\)')


def write_pdf(path, doc):
    """A one-page letter in Helvetica, with a frame."""
    lines = ['Solgran museum', '', 'Brev nr. %d i dokumentsamlingen' % doc, '',
             'Kjære venner på museet,', '',
             'Takk for sist. Jeg sender med noen opplysninger om fotografiene fra gården,',
             'som dere ba om. Bildene ble tatt av min far rundt %d.' % (1900 + (doc * 7) % 60), '',
             'Med vennlig hilsen', 'Åse Nygård']
    stream = b'0.6 w 50 50 495 742 re S\nBT /F1 12 Tf 72 760 Td 16 TL\n'
    for line in lines:
        stream += b'(' + pdf_text(line) + b') Tj T*\n'
    stream += b'ET\n'
    objects = [
        b'<< /Type /Catalog /Pages 2 0 R >>',
        b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
        b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>',
        b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',
        b'<< /Length %d >>\nstream\n' % len(stream) + stream + b'endstream',
    ]
    out = b'%PDF-1.4\n%\xe2\xe3\xcf\xd3\n'
    offsets = []
    for i, o in enumerate(objects, 1):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % i + o + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    for off in offsets:
        out += b'%010d 00000 n \n' % off
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, xref)
    with open(path, 'wb') as f:
        f.write(out)


def make(folder, card, kind, name, w, h, args):
    path = os.path.join(folder, name)
    if os.path.exists(path):
        return
    tmp = path + '.tmp'
    if kind == 'raw':
        write_dng(tmp, card, w, h)
    elif kind == 'dok':
        write_pdf(tmp, card)
    else:
        # the stamp picture is made from the developed file, named in its arguments
        args = [os.path.join(folder, a) if a.startswith('SM_F') else a for a in args]
        ext = os.path.splitext(name)[1][1:]
        subprocess.run(['convert'] + args + ['%s:%s' % (ext, tmp)], check=True)
    os.replace(tmp, path)


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    os.makedirs(folder, exist_ok=True)
    cards = [(c, f) for c in range(1, count + 1) for f in photo_files(c)]
    docs = [(d, f) for d in range(1, min(30, max(3, count // 10)) + 1) for f in document_files(d)]
    # the demo database's archive documents have their scanned pages (not the tests')
    if count >= 100:
        docs += [f for d in ARCHIVE_DOCUMENTS for f in archive_page_files(d)]
    # developed files first: the stamp pictures are made of them
    first = [(c, f) for c, f in cards + docs if f[0] != 'frimerke']
    then = [(c, f) for c, f in cards if f[0] == 'frimerke']
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(3, os.cpu_count() or 1)) as pool:
        for batch in (first, then):
            for job in [pool.submit(make, folder, c, *f) for c, f in batch]:
                job.result()
    manifest = os.path.join(folder, 'manifest-%d.tsv' % count)
    with open(manifest + '.tmp', 'w', encoding='utf-8') as m:
        for c, (kind, name, w, h, _) in cards + docs:
            m.write('%s\t%d\t%s\t%d\t%d\n' % (kind, c, name, w, h))
    os.replace(manifest + '.tmp', manifest)
    os.chmod(folder, 0o755)
    print(manifest)


if __name__ == '__main__':
    main()
