#pragma once
// Which addresses the reader hands to a browser or a mail program, or writes
// as the browser's start page: web pages (http, https) and mail (mailto).
// Anything else, a program path or a file: URL above all, could run
// something on the user's machine, and an address may come from the network.

#include <QString>

bool IsOpenableAddress(const QString& address);
