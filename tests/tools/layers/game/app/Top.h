#pragma once
// The application's own header, which nothing below it may include.
