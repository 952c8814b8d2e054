// A reverse proxy on Node.js's own http module in front of the service: each
// reply goes back without a length, one chunk per res.write, so the client
// reads chunked bodies as Node writes them. Node also refuses requests whose
// header lines are not valid field lines.
// Usage: node chunking_proxy.js SERVICE_PORT; prints "listening on 127.0.0.1:PORT".
'use strict';
const http = require('http');

const servicePort = Number(process.argv[2]);
const pieceSize = 700;

const server = http.createServer((request, response) => {
  const body = [];
  request.on('data', (piece) => body.push(piece));
  request.on('end', () => {
    const upstream = http.request(
      { host: '127.0.0.1', port: servicePort, method: request.method, path: request.url, headers: request.headers },
      (reply) => {
        const parts = [];
        reply.on('data', (piece) => parts.push(piece));
        reply.on('end', () => {
          const whole = Buffer.concat(parts);
          response.writeHead(reply.statusCode, { 'Content-Type': reply.headers['content-type'] || 'text/plain' });
          for (let at = 0; at < whole.length; at += pieceSize) response.write(whole.subarray(at, at + pieceSize));
          response.end();
        });
      });
    upstream.on('error', () => {
      response.writeHead(502);
      response.end();
    });
    upstream.end(Buffer.concat(body));
  });
});
server.listen(0, '127.0.0.1', () => console.log('listening on 127.0.0.1:' + server.address().port));
