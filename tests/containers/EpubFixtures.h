#pragma once

#include "tests/containers/ArchiveFixtures.h"

#include <QByteArray>
#include <QString>

#include <vector>

// EPUB books written by the tests: a zip with "mimetype", META-INF/container.xml,
// a package document and the files the test gives.
namespace EpubFixtures {

using File = std::pair<QString, QByteArray>;

// META-INF/container.xml naming the package document at fullPath.
QByteArray containerXml(const QByteArray &fullPath);
// A package document from its manifest items, the spine's attributes and its itemrefs.
QByteArray package(const QByteArray &items, const QByteArray &spineAttributes, const QByteArray &itemrefs);
// An XHTML page with this body.
QByteArray page(const QByteArray &body);
// An NCX contents document holding these navPoints.
QByteArray ncx(const QByteArray &navPoints);
// One NCX navPoint (children may be nested in it).
QByteArray navPoint(const QByteArray &label, const QByteArray &src, const QByteArray &children = {});
// An EPUB 3 navigation document holding this list inside its toc nav.
QByteArray navDocument(const QByteArray &list, const QByteArray &before = {});

// The zip entries of a book: mimetype, container.xml naming opfPath, the package
// document and the other files.
std::vector<ArchiveFixtures::ZipEntry> book(const QByteArray &opfPath, const QByteArray &opf,
                                            const std::vector<File> &files);
void writeBook(const QString &path, const QByteArray &opfPath, const QByteArray &opf,
               const std::vector<File> &files);
QByteArray bookBytes(const QByteArray &opfPath, const QByteArray &opf, const std::vector<File> &files);

// The standard books of the tests, chapters OEBPS/text/c1.xhtml to c3.xhtml whose
// texts are "chapter one" to "chapter three":
// EPUB 2 with an NCX titled "One", "Two", "Three".
QByteArray epub2Bytes();
// EPUB 3 with a nav document titled "First", "Second", "Third".
QByteArray epub3Bytes();

// The text of a chapter file written by the tree: FF FE and UTF-16LE.
QString chapterFileText(const QString &path);

} // namespace EpubFixtures
