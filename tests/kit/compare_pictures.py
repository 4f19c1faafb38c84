"""Compares a picture with a reference picture of the same page.

usage: compare_pictures.py reference.png picture [left top right bottom]
       compare_pictures.py reference.png picture centre width height

The optional box (fractions of the picture, or a box of width x height
pixels in its centre) is the part of the picture that holds the page; it is
cut out and scaled to the reference's size.  Both are
blurred a little, so that a shift of a pixel or a different antialiasing
does not count.  Prints the share of the reference's ink (pixels away from
white) whose blurred colour differs strongly from the picture's, and the
share of the picture's ink that does, both relative to the reference's ink.
"""
import sys

from PIL import Image, ImageChops, ImageFilter


def opaque(image):
    image = image.convert("RGBA")
    white = Image.new("RGBA", image.size, (255, 255, 255, 255))
    return Image.alpha_composite(white, image).convert("RGB")


def main():
    reference = opaque(Image.open(sys.argv[1]))
    picture = opaque(Image.open(sys.argv[2]))
    w, h = picture.size
    if len(sys.argv) == 7:
        box = [float(v) for v in sys.argv[3:7]]
        picture = picture.crop((round(box[0] * w), round(box[1] * h), round(box[2] * w),
                                round(box[3] * h)))
    elif len(sys.argv) == 6 and sys.argv[3] == "centre":
        bw, bh = float(sys.argv[4]), float(sys.argv[5])
        picture = picture.crop((round((w - bw) / 2), round((h - bh) / 2), round((w + bw) / 2),
                                round((h + bh) / 2)))
    if picture.size != reference.size:
        picture = picture.resize(reference.size, Image.LANCZOS)
    blur = ImageFilter.GaussianBlur(1.5)
    ref = reference.filter(blur)
    pic = picture.filter(blur)
    ref_ink = ImageChops.invert(ref).convert("L").point(lambda v: 255 if v > 40 else 0)
    pic_ink = ImageChops.invert(pic).convert("L").point(lambda v: 255 if v > 40 else 0)
    r, g, b = ImageChops.difference(ref, pic).split()
    largest = ImageChops.lighter(ImageChops.lighter(r, g), b)
    diff = largest.point(lambda v: 255 if v > 60 else 0)
    ink = ref_ink.histogram()[255]
    missing = ImageChops.multiply(diff, ref_ink).histogram()[255]
    extra = ImageChops.multiply(diff, pic_ink).histogram()[255]
    print(f"{missing / max(ink, 1):.4f} {extra / max(ink, 1):.4f} {ink}")


main()
