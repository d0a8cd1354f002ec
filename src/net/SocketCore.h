#pragma once
#include <cstdint>

// Plain IPv4 socket functions: integers, byte buffers and zero-terminated texts in, a negative
// result on failure. Ports are in host byte order; time-outs in whole seconds.
namespace drovel {

// The connected descriptor; -1 host not resolved, -2 the wait failed, -3 time-out, -4 connection failed.
int ytcpsocket_connect(const char *host, int port, int timeout);
int ytcpsocket_close(int fd);
// Bytes read; 0 at time-out or end of stream; -1 on error. timeout <= 0 reads without waiting first.
int ytcpsocket_pull(int fd, char *buffer, int capacity, int timeout);
// The length when everything was written; -1 at the first failed write.
int ytcpsocket_send(int fd, const char *data, int length);
// The listening descriptor; -1 bind failed, -2 listen failed.
int ytcpsocket_listen(const char *address, int port);
// The new descriptor with the peer's dotted address (16-byte buffer) and port; -1 on failure.
int ytcpsocket_accept(int listenFd, char *remoteIp, int *remotePort);
int ytcpsocket_set_block(int fd, int blocking);

int yudpsocket_client();
int enable_broadcast(int fd);
// 0 with the host's first IPv4 address as dotted text in the 16-byte buffer; -1 when it does not resolve.
int yudpsocket_get_server_ip(const char *host, char *ip);
int yudpsocket_sentto(int fd, const char *data, int length, const char *ip, int port);
// address null, empty or "255.255.255.255": any local address with broadcast allowed.
int yudpsocket_server(const char *address, int port);
int yudpsocket_recive(int fd, char *buffer, int capacity, char *remoteIp, int *remotePort);
int yudpsocket_close(int fd);

} // namespace drovel
