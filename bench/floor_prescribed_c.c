// SPDX-License-Identifier: MIT
/* floor_prescribed_c: floor_prescribed written in C, so that no C++ runtime
 * has to be loaded and relocated at start. The same file access, 2 x count
 * + 2 opens: once to test the file and once to count it (each open, fstat,
 * close), then once per record to make the keys and once per record, in
 * birthday order, to print the notices (each open, one seek, one read of
 * one record, close). The same plain line per due birthday, and a calendar
 * of its own, as floor_common.hpp explains. */

#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { recordSize = 1221, remindFlagAt = 2, name1At = 74, name2At = 110, nameCapacity = 35, birthDateAt = 513 };
static const char databaseName[] = "zwrk1_2.dat";

static void fail(const char* step) {
    fprintf(stderr, "floor: %s: %s\n", step, strerror(errno));
    exit(2);
}

static uint64_t openAndSize(void) {
    const int fd = open(databaseName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("open");
    struct stat info;
    if (fstat(fd, &info) != 0) fail("fstat");
    if (close(fd) != 0) fail("close");
    return (uint64_t)info.st_size;
}

static void readRecord(int n, unsigned char* into) {
    const int fd = open(databaseName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("open");
    if (lseek(fd, (off_t)n * recordSize, SEEK_SET) < 0) fail("lseek");
    if (read(fd, into, recordSize) != recordSize) fail("read");
    if (close(fd) != 0) fail("close");
}

/* The four due days in the order they are tested; the week's notice names
 * today's weekday, as it is the same. */
struct DueDay {
    int day, month;
    const char* headline;
    const char* weekday;
};
static struct DueDay due[4];
static int thisYear, thisMonth, leap;

static void makeWindow(void) {
    static const char* const names[] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                        "Donnerstag", "Freitag", "Samstag"};
    static const int ahead[] = {7, 2, 1, 0};
    static const char* const headlines[] = {"In einer Woche", "In 2 Tagen", "Morgen", "Heute"};
    const time_t now = time(NULL);
    struct tm today;
    localtime_r(&now, &today);
    thisYear = today.tm_year + 1900;
    thisMonth = today.tm_mon + 1;
    leap = (thisYear % 4 == 0 && thisYear % 100 != 0) || thisYear % 400 == 0;
    for (int i = 0; i < 4; ++i) {
        struct tm day = today;
        day.tm_mday += ahead[i];
        day.tm_hour = 12;
        day.tm_isdst = -1;
        mktime(&day);
        due[i] = (struct DueDay){day.tm_mday, day.tm_mon + 1, headlines[i], names[day.tm_wday]};
    }
    due[0].weekday = due[3].weekday;
}

static const struct DueDay* dueOn(int day, int month) {
    if (!leap && day == 29 && month == 2) day = 28;
    for (int i = 0; i < 4; ++i)
        if (due[i].day == day && due[i].month == month) return &due[i];
    return NULL;
}

/* Output gathered and written in large pieces. */
static char output[64 * 1024 + 512];
static size_t outputLength;
static void flushOutput(void) {
    size_t done = 0;
    while (done < outputLength) {
        const ssize_t n = write(STDOUT_FILENO, output + done, outputLength - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("write");
        done += (size_t)n;
    }
    outputLength = 0;
}

static void noticeFor(const unsigned char* record) {
    if (record[remindFlagAt] == 0) return;
    const unsigned char* d = record + birthDateAt;
    const int year = (int16_t)(uint16_t)(d[2] | d[3] << 8);
    const struct DueDay* day = dueOn(d[0], d[1]);
    if (day == NULL) return;
    const int n1 = record[name1At] < nameCapacity ? record[name1At] : nameCapacity;
    const int n2 = record[name2At] < nameCapacity ? record[name2At] : nameCapacity;
    char* at = output + outputLength;
    int length;
    if (year > 0) {
        const int age = thisYear - year + (d[1] < thisMonth ? 1 : 0);
        length = sprintf(at, "\n%s, am %s, hat %.*s %.*s Geburtstag und wird %d %s\n", day->headline, day->weekday, n1,
                         (const char*)record + name1At + 1, n2, (const char*)record + name2At + 1, age,
                         abs(age) == 1 ? "Jahr alt!" : "Jahre alt!");
    } else {
        length = sprintf(at, "\n%s, am %s, hat %.*s %.*s Geburtstag!\n", day->headline, day->weekday, n1,
                         (const char*)record + name1At + 1, n2, (const char*)record + name2At + 1);
    }
    outputLength += (size_t)length;
    if (outputLength >= 64 * 1024) flushOutput();
}

static uint16_t* keys;
static int byKey(const void* a, const void* b) {
    const int16_t x = *(const int16_t*)a, y = *(const int16_t*)b;
    if (keys[x] != keys[y]) return keys[x] < keys[y] ? -1 : 1;
    return x < y ? -1 : x > y;
}

int main(void) {
    (void)openAndSize(); /* the test */
    const size_t count = (size_t)(openAndSize() / recordSize);
    makeWindow();

    unsigned char record[recordSize];
    keys = malloc(count * sizeof *keys + 1);
    int16_t* order = malloc(count * sizeof *order + 1);
    if (keys == NULL || order == NULL) fail("malloc");
    for (size_t r = 0; r < count; ++r) {
        readRecord((int)r, record);
        keys[r] = (uint16_t)(record[birthDateAt + 1] << 8 | record[birthDateAt]);
        order[r] = (int16_t)r;
    }
    qsort(order, count, sizeof *order, byKey);

    for (size_t p = 0; p < count; ++p) {
        readRecord(order[p], record);
        noticeFor(record);
    }
    flushOutput();
    free(order);
    free(keys);
    return 0;
}
