#!/usr/bin/env bash
# Makes ui_win32/lomre-gui.ico, the Windows program's icon, from the drawing
# the Linux desktop shows (ui/data/no.orv.Lomre.svg): Qt draws it at the
# sizes Windows asks for, and the images go into one icon file as PNGs.
#
#   scripts/make-windows-icon.sh
#
# Needs Qt 6 with its SVG image plug-in and a C++ compiler (the Linux build's).
set -euo pipefail

root=$(cd -- "$(dirname -- "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

cat > "$work/draw.cpp" <<'CPP'
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QIcon icon(QString::fromLocal8Bit(argv[1]));
  for (int i = 3; i < argc; ++i) {
    const int size = QString::fromLocal8Bit(argv[i]).toInt();
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, 0, 0, size, size);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]) + "/" + QString::number(size) + ".png")) {
      return 1;
    }
  }
  return 0;
}
CPP
# shellcheck disable=SC2046  # pkg-config's words are meant to split
g++ -std=c++17 -fPIC "$work/draw.cpp" -o "$work/draw" $(pkg-config --cflags --libs Qt6Gui)
sizes=(16 20 24 32 40 48 64 256)
QT_QPA_PLATFORM=offscreen "$work/draw" "$root/ui/data/no.orv.Lomre.svg" "$work" "${sizes[@]}"

python3 - "$work" "$root/ui_win32/lomre-gui.ico" "${sizes[@]}" <<'PY'
import struct, sys
work, out, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
images = [open(f"{work}/{s}.png", "rb").read() for s in sizes]
offset = 6 + 16 * len(images)
header = struct.pack("<HHH", 0, 1, len(images))
entries = b""
for size, data in zip(sizes, images):
    side = 0 if size >= 256 else size
    entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
with open(out, "wb") as f:
    f.write(header + entries + b"".join(images))
PY
echo "Wrote $root/ui_win32/lomre-gui.ico"
