#include "allocator.h"

#include <QTest>
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

class TestAllocator : public QObject {
    Q_OBJECT

private slots:
    void pageSizedBlockGoesBackToTheSystemWhenFreed();
};

// glibc by default keeps such a block in its heap after it is freed, and the next one in the
// heap as well, which leaves the program holding a page's memory while idle.
void TestAllocator::pageSizedBlockGoesBackToTheSystemWhenFreed() {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    QSKIP("only glibc's own allocator takes settings");
#else
    constexpr std::size_t Block = 4 * 1024 * 1024;
    // volatile: the compiler may otherwise leave out a block that nothing reads.
    void *volatile block = std::malloc(Block);
    std::free(block); // raises glibc's own threshold past the block, as freeing a mapped one does
    quorix::tuneAllocator();
    const std::size_t mappedBefore = mallinfo2().hblkhd;

    block = std::malloc(Block);
    const std::size_t mappedWith = mallinfo2().hblkhd;
    std::free(block);

    QVERIFY2(mappedWith >= mappedBefore + Block, "the block came from the heap");
    QCOMPARE(mallinfo2().hblkhd, mappedBefore);
#endif
}

QTEST_APPLESS_MAIN(TestAllocator)
#include "tst_allocator.moc"
